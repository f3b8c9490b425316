#pragma once

#include "app/screens/account/edit_host_page.h"

namespace quorvel {

class OrganizationProvider;

// "Organization Settings": the restaurant's details and settings (owner only), in view mode until "Edit".
class OrganizationEditScreen : public EditHostPage {
    Q_OBJECT
public:
    // Reaches the state holder through the mounted root view.
    explicit OrganizationEditScreen(QWidget *parent = nullptr);
    explicit OrganizationEditScreen(OrganizationProvider &holder, QWidget *parent = nullptr);
};

}  // namespace quorvel

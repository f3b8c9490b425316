/*
 * Builds the organization settings page by placing a new edit widget in the host page; the
 * constructor without a holder takes it from the current root view, which must therefore already
 * exist.
 */
#include "app/screens/account/organization_edit_screen.h"

#include "app/providers/organization_provider.h"
#include "app/root_view.h"
#include "app/screens/account/organization_edit_widget.h"

namespace quorvel {

OrganizationEditScreen::OrganizationEditScreen(QWidget *parent) : OrganizationEditScreen(RootView::current()->scope().get<OrganizationProvider>(), parent) {}

OrganizationEditScreen::OrganizationEditScreen(OrganizationProvider &holder, QWidget *parent)
    : EditHostPage(QStringLiteral("Organization Settings"), new OrganizationEditWidget(holder), parent)
{
    setObjectName(QStringLiteral("OrganizationEditScreen"));
}

}  // namespace quorvel

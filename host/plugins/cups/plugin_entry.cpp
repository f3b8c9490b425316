// The entry of the printers' own library: the host loads it after its window
// shows and creates the CUPS client through this function.
#include "host/plugins/cups/cups_printers_plugin.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT quorvel::PrintersPlugin *quorvel_create_printers_plugin()
{
    return new quorvel::host::CupsPrintersPlugin();
}

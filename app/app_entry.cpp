#include "app/root_view.h"
#include "engine/engine_api.h"

// The application's entry, called by the engine once the host has registered
// its plug-ins. Returns 0 when the application started.
extern "C" Q_DECL_EXPORT int quorvel_app_main(quorvel::EngineApi *api)
{
    if (!api)
        return 1;
    return quorvel::startApplication(*api);
}

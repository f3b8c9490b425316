/*
 * Keeps one flag, on at start, which decides whether duration() passes its argument through.
 */
#include "app/widgets/animations.h"

namespace quorvel {

namespace {
bool g_enabled = true;
}

bool Animations::enabled() { return g_enabled; }
void Animations::setEnabled(bool on) { g_enabled = on; }
int Animations::duration(int ms) { return g_enabled ? ms : 0; }

}  // namespace quorvel

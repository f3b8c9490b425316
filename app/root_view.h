#pragma once

namespace quorvel {

class EngineApi;

// Builds the root view and mounts it into the engine's view.
int startApplication(EngineApi &api);

}  // namespace quorvel

#pragma once

namespace DroEngine {

// The engine's version text, as the host shows it.
const char* engineVersion();

} // namespace DroEngine

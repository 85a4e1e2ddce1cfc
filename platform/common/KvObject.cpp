#include "common/KvObject.h"
// KvObject is header-only; this unit anchors the layer's static library.

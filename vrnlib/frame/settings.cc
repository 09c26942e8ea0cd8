// The module-wide Settings.
#include "vrnlib/frame/settings.h"

namespace vrn {
Settings settings;
}

// The module-wide Settings.
#include "vrnlib/base/settings.h"

namespace vrn {
Settings settings;
}

#include "cli/cli.h"

namespace Cli {
void RegisterPeriodCommands() {}
}

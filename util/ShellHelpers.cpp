#include "util/ShellHelpers.h"

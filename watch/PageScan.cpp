#include "watch/PageScan.h"

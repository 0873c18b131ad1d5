#include "watch/addUnit.h"

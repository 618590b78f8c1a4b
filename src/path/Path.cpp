#include "path/Path.h"

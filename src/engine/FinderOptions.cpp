#include "engine/FinderOptions.h"

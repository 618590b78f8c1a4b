#include "process/ProcessRunner.h"

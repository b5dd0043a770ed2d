#include "calc/root_stresses.h"

// A header of the lowest room that includes one of the host model, above it.
#include "upper.h"

// A source of the test host that includes the recorder's header, a room beside it, and
// the host model's, below it (allowed).
#include "../recorder/recorded.h"
#include "upper.h"

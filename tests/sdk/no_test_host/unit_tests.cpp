// The header compiles in every SDK; this program never links where the library is absent.
#include <zorv/zorv_test_host.h>

int main() { return 0; }

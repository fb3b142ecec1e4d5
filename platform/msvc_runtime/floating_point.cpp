// The compiler references _fltused from every object that uses floating point, so that
// the runtime's floating-point support gets linked; here nothing more is needed than
// the symbol itself.
extern "C" {
extern int _fltused;
int _fltused = 0x9875;
}

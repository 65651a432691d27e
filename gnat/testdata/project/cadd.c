/* Returns the sum; signed overflow is undefined in C. */
int c_add (int a, int b) { return a + b; }

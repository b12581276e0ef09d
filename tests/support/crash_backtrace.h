#pragma once

// On a crash, the test program writes the stack of the crashing thread to standard error before
// it dies as it would have: a crash seen once on a busy machine then says where it happened.
void installCrashBacktrace();

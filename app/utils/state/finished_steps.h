#pragma once

class ProviderContainer;

// Runs now what the next turns of the event loop would run first for the container's
// computations: the steps after background work that has finished, and the resumption of
// computations waiting for a value, until none is left. A window built in the middle of a turn
// thus gets the values that workers computed while it was built, before its first paint. Work
// still running is not waited for. Event-loop thread only.
void runFinishedSteps(ProviderContainer& container);
// True while runFinishedSteps runs: a step then skips a hop to a worker whose result it would
// otherwise take only a turn later.
bool isRunningFinishedSteps();

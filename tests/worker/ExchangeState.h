#pragma once
// The exchange values a test leaves behind reach the next test's worker:
// every test that runs one starts from the values of a fresh program.

#include "Globals.h"

inline void ResetExchangeState()
{
    NewGeneration = 0;
    CancelRequested = 0;
    LinkStatus = 0;
    RecordCount = 0;
    ResetMaterialNames();
}

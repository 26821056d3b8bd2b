#pragma once

// Keeps memory the program frees for its next use instead of handing it back to the system
// at once. A fresh page costs more than the work done on it on many virtual machines, and
// large lists, exports and PDFs free and take back big blocks over and over (Qt's PDF writer
// takes two 10 MB buffers per page); the heap's first 16 MB are asked onto 2 MB pages, which
// the start fills. Called once at start, before much is allocated.
void TuneHeapForLargeData();

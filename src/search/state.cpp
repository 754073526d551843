// The search's records for the program run: what to look for, the two
// flags, and the scan the progress dialog runs.
#include "search/search_internal.h"

SearchRequest srq = {};
SearchState sst = {};
std::shared_ptr<ScanJob> spCurrentScan;

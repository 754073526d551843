// The search's records for the program run: what to look for and its two
// flags.
#include "search/search_internal.h"

SearchRequest srq = {};
SearchState sst = {};

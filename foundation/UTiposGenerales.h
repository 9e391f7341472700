#pragma once
// Types shared by the whole suite.

// The country whose legislation a company follows.
enum TLegislacion { lArg, LChile };

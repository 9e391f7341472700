#include "dte/uDTEConsultaEstado.h"

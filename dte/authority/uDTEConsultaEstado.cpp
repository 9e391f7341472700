#include "dte/authority/uDTEConsultaEstado.h"

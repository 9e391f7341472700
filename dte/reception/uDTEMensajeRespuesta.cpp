#include "dte/reception/uDTEMensajeRespuesta.h"

#include "controls/core/UEZelvoControl.h"

EZelvoControl::EZelvoControl(int aErrorCode, const QString& amessage, const QString& amessageParameters)
    : Exception(amessage), ErrorCode(aErrorCode), MessageParameters(amessageParameters)
{}

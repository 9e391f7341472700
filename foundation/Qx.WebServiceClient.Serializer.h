#pragma once
// Base of the converters between objects and the JSON or query texts of web-service calls, and the registry that
// finds the converter of a class. A converter derives from TWebClientObjectSerializer and names the class it
// serves; the base answers "No implementado" for every conversion.

#include "platform/rtl/Exceptions.h"

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <typeindex>

class TWebClientObjectSerializer {
public:
    virtual ~TWebClientObjectSerializer() = default;

    virtual QString ObjectToJsonString(const std::any& Obj) const;
    virtual QString ObjectToQueryString(const std::any& Obj) const;
    virtual std::any JsonStringToObject(const QString& JSONString) const;
    virtual std::type_index ObjectClass() const = 0;

    using Factory = std::function<std::unique_ptr<TWebClientObjectSerializer>()>;

    // Registers the converter of a class (replacing an earlier one); FindSerializer answers nullptr for a class
    // without one.
    static void RegisterSerializer(std::type_index AClass, Factory AFactory);
    static std::unique_ptr<TWebClientObjectSerializer> FindSerializer(std::type_index AClass);
    static void UnregisterSerializer(std::type_index AClass);
};

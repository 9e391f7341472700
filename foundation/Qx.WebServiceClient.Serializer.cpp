/*
 * Keeps one process-wide map from a class's type index to the factory of its converter, with a
 * mutex around each access. Lookups run the stored factory, so converters are built on demand and
 * handed over to the caller.
 */
#include "foundation/Qx.WebServiceClient.Serializer.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex Mutex;
    std::map<std::type_index, TWebClientObjectSerializer::Factory> Factories;
};

Registry& TheRegistry()
{
    // Built on first use, so registration works even from static initializers that run earlier
    // than this file's own.
    static Registry registry;
    return registry;
}

[[noreturn]] void NotImplemented() { throw Exception(QStringLiteral("No implementado")); }

}  // namespace

QString TWebClientObjectSerializer::ObjectToJsonString(const std::any&) const { NotImplemented(); }

QString TWebClientObjectSerializer::ObjectToQueryString(const std::any&) const { NotImplemented(); }

std::any TWebClientObjectSerializer::JsonStringToObject(const QString&) const { NotImplemented(); }

void TWebClientObjectSerializer::RegisterSerializer(std::type_index AClass, Factory AFactory)
{
    std::lock_guard<std::mutex> lock(TheRegistry().Mutex);
    TheRegistry().Factories[AClass] = std::move(AFactory);
}

std::unique_ptr<TWebClientObjectSerializer> TWebClientObjectSerializer::FindSerializer(std::type_index AClass)
{
    std::lock_guard<std::mutex> lock(TheRegistry().Mutex);
    const auto it = TheRegistry().Factories.find(AClass);
    // The factory runs while the mutex is still held, so it must not call back into the registry.
    return it == TheRegistry().Factories.end() ? nullptr : it->second();
}

void TWebClientObjectSerializer::UnregisterSerializer(std::type_index AClass)
{
    std::lock_guard<std::mutex> lock(TheRegistry().Mutex);
    TheRegistry().Factories.erase(AClass);
}

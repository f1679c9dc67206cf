// Built without libpq: the in-memory store only.
#include "Store.h"

namespace cloud {
std::unique_ptr<Store> makePostgresStore(const std::string&, int) {
  throw std::runtime_error("this server was built without PostgreSQL (libpq-dev)");
}
bool postgresBuiltIn() { return false; }
}  // namespace cloud

/*
 * Returns the store by reference; setStore must have supplied one.
 */
#include "platform/core/Services.h"

#include <cassert>

namespace platform {

Store& Services::store() const {
  assert(store_ && "no store installed");
  return *store_;
}

}  // namespace platform

#include "zip/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace vandrel::zip {

void FillSecureRandom(void* buffer, size_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    ssize_t n = getrandom(p, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without a random source no key material may be made up.
      throw std::runtime_error("The system random source failed: errno " + std::to_string(errno));
    }
    p += n;
    count -= size_t(n);
  }
}

}  // namespace vandrel::zip

/*
 * Explicitly instantiates the default-allocator buffer that the header declares extern.
 */
#include "qysw/protocol/buffer.h"

namespace qysw::corble {

template class BasicStdVectorBuffer<std::allocator<unsigned char>>;

} // namespace qysw::corble

// The compiled parts of Boost.Asio (with its SSL layer) and Boost.Beast, built once here
// instead of in every source that includes their headers. Every target that includes
// them gets the matching *_SEPARATE_COMPILATION definitions through pellino_boost_network.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>

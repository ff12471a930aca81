#include "platform/meta/ChangeReport.h"

namespace meta {

constinit rtl::TTestSeam ChangeWriteSeam("change write");

}  // namespace meta

#include "media/image/image_composite.h"

namespace bramble {

void ImageComposite::Using(bool locking) {
    if (locking) {
        mutex_.lock();
    } else {
        mutex_.unlock();
    }
}

}  // namespace bramble

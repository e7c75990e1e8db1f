#include "UploaderSettings.h"

UploaderSettings uploaderSettings;

// Temporary: handlers whose stages are still being written.
#include "app/handlers.h"

#pragma once

#include <QPixmap>

// The application's picture, loaded from the resources once per process.
QPixmap icoman();

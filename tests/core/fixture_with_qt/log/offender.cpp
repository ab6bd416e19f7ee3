// A core file that wrongly pulls in Qt.
#include <QString>

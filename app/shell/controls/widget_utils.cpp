/*
 * Passes the call to the free function getWidgetRect; without the leading :: the method would call
 * itself.
 */
#include "app/shell/controls/widget_utils.h"

#include "app/shell/controls/pointer_region.h"

QRectF WidgetUtils::getWidgetRect(const QWidget* context) { return ::getWidgetRect(context); }

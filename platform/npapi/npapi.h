/*
 * Control starts when the bundle's NP_Initialize receives the browser's table and
 * NP_GetEntryPoints fills in the plug-in's; after that each side reaches the other through those
 * function pointers. An NPP names the instance a call concerns. Script values cross as NPVariant,
 * and a script object is reached through the NPClass it points to. Field order, integer widths and
 * enum values are the contract, because the two sides are compiled separately and nothing checks
 * that they agree.
 */
#pragma once
// The browser plug-in interface as a browser and a plug-in bundle exchange
// it: instances, windows, the Cocoa event model, the scripting runtime's
// objects, variants and identifiers, and the two function tables (the
// browser's, handed to NP_Initialize, and the plug-in's, filled by
// NP_GetEntryPoints). Plain C, so both sides can be built apart; the tables
// keep the interface's own slot order, with slots nobody here calls typed as
// plain pointers.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t NPError;
// One byte wide. Boolean answers are written through a void pointer, so the receiving variable
// must be an NPBool: a one-byte write into an int would leave its other bytes as they were.
typedef unsigned char NPBool;
typedef char NPUTF8;
// Opaque to the plug-in. The browser gives equal names the same pointer, so identifiers are
// compared by address and turned back into text or a number through the browser's table.
typedef void* NPIdentifier;

// Zero is success, so callers compare with NPERR_NO_ERROR. The numbers cross the binary boundary
// and cannot be reordered.
enum {
  NPERR_NO_ERROR = 0,
  NPERR_GENERIC_ERROR = 1,
  NPERR_INVALID_INSTANCE_ERROR = 2,
  NPERR_INVALID_FUNCTABLE_ERROR = 3,
  NPERR_MODULE_LOAD_FAILED_ERROR = 4,
  NPERR_OUT_OF_MEMORY_ERROR = 5,
  NPERR_INVALID_PLUGIN_ERROR = 6,
  NPERR_INVALID_PLUGIN_DIR_ERROR = 7,
  NPERR_INCOMPATIBLE_VERSION_ERROR = 8,
  NPERR_INVALID_PARAM = 9,
};

#define NP_EMBED 1
#define NP_FULL 2
// The tables carry the version packed as major * 256 + minor, so 0 and 27 give 27.
#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 27

// The address of this struct identifies the instance, so it must stay put from newp until destroy
// has returned. Each side keeps its state in its own pointer and leaves the other's alone.
typedef struct _NPP {
  void* pdata;  // the plug-in's
  void* ndata;  // the browser's
} NPP_t;
typedef NPP_t* NPP;

// These are edges, not sizes, and the vertical one comes first: a 640 by 480 area at the origin is
// {0, 0, 480, 640}.
typedef struct _NPRect {
  uint16_t top, left, bottom, right;
} NPRect;

typedef enum { NPWindowTypeWindow = 1, NPWindowTypeDrawable = 2 } NPWindowType;

// The browser fills this for setwindow. The sizes are 32 bits wide but clipRect holds 16, so a
// clip edge above 65535 does not fit.
typedef struct _NPWindow {
  void* window;
  int32_t x, y;
  uint32_t width, height;
  NPRect clipRect;
  NPWindowType type;
} NPWindow;

// The variable decides what the void pointer means. When the browser asks, it points to storage
// for the answer: a char pointer for the two strings, an NPBool for the flags, an object or layer
// pointer for the others. When the plug-in picks a drawing or event model through the browser's
// setvalue, the number itself is cast to the pointer and nothing is dereferenced.
typedef enum {
  NPPVpluginNameString = 1,
  NPPVpluginDescriptionString = 2,
  NPPVpluginWindowBool = 3,
  NPPVpluginTransparentBool = 4,
  NPPVpluginScriptableNPObject = 15,
  NPPVpluginDrawingModel = 1000,
  NPPVpluginEventModel = 1001,
  NPPVpluginCoreAnimationLayer = 1003,
} NPPVariable;

// Questions the plug-in puts to the browser. The supports flags are asked before a model is
// chosen, since the browser may refuse a model it lacks.
typedef enum {
  NPNVWindowNPObject = 15,
  NPNVPluginElementNPObject = 16,
  NPNVsupportsCoreGraphicsBool = 2001,
  NPNVsupportsCoreAnimationBool = 2003,
  NPNVsupportsCocoaBool = 3001,
} NPNVariable;

typedef enum { NPDrawingModelCoreGraphics = 1, NPDrawingModelCoreAnimation = 3 } NPDrawingModel;
typedef enum { NPEventModelCarbon = 0, NPEventModelCocoa = 1 } NPEventModel;

// Values count up from 1, so ScrollWheel is 13 and TextInput 14. A new entry in the middle would
// renumber the ones after it and break bundles already built.
typedef enum {
  NPCocoaEventDrawRect = 1,
  NPCocoaEventMouseDown,
  NPCocoaEventMouseUp,
  NPCocoaEventMouseMoved,
  NPCocoaEventMouseEntered,
  NPCocoaEventMouseExited,
  NPCocoaEventMouseDragged,
  NPCocoaEventKeyDown,
  NPCocoaEventKeyUp,
  NPCocoaEventFlagsChanged,
  NPCocoaEventFocusChanged,
  NPCocoaEventWindowFocusChanged,
  NPCocoaEventScrollWheel,
  NPCocoaEventTextInput,
} NPCocoaEventType;

// Left incomplete on purpose of use by pointer alone, so this header needs neither Cocoa nor Core
// Graphics headers.
typedef struct NPNSString NPNSString;
typedef struct CGContext* CGContextRef;

typedef struct _NPCocoaEvent {
  NPCocoaEventType type;
  uint32_t version;
  // The type field says which member is valid; reading another one reinterprets its bytes. Scroll
  // events have no member of their own and use the deltas in mouse.
  union {
    struct {
      uint32_t modifierFlags;
      double pluginX, pluginY;
      int32_t buttonNumber;
      int32_t clickCount;
      double deltaX, deltaY, deltaZ;
    } mouse;
    struct {
      uint32_t modifierFlags;
      NPNSString* characters;
      NPNSString* charactersIgnoringModifiers;
      NPBool isARepeat;
      uint16_t keyCode;
    } key;
    struct {
      CGContextRef context;
      double x, y, width, height;
    } draw;
    struct {
      NPBool hasFocus;
    } focus;
    struct {
      NPNSString* text;
    } text;
  } data;
} NPCocoaEvent;

// The scripting runtime.
typedef struct _NPString {
  // The length counts bytes and rules over any terminator: the text may lack a closing NUL or
  // contain one, so read exactly UTF8Length bytes.
  const NPUTF8* UTF8Characters;
  uint32_t UTF8Length;
} NPString;

typedef enum {
  // Void is 0, so a zero-filled NPVariant is already a valid void value.
  NPVariantType_Void,
  NPVariantType_Null,
  NPVariantType_Bool,
  NPVariantType_Int32,
  NPVariantType_Double,
  NPVariantType_String,
  NPVariantType_Object,
} NPVariantType;

struct NPObject;

// Set type and the matching union member together, because releasevariantvalue goes by type: it
// frees a string's characters and drops one reference on an object. A variant that merely borrows
// its string must not be released that way.
typedef struct _NPVariant {
  NPVariantType type;
  union {
    bool boolValue;
    int32_t intValue;
    double doubleValue;
    NPString stringValue;
    struct NPObject* objectValue;
  } value;
} NPVariant;

// Returns storage that begins with an NPObject and may be larger. The browser fills in _class and
// the reference count afterwards, so values put there by this function are overwritten.
typedef struct NPObject* (*NPAllocateFunctionPtr)(NPP npp, struct NPClass* aClass);
typedef void (*NPDeallocateFunctionPtr)(struct NPObject* npobj);
typedef void (*NPInvalidateFunctionPtr)(struct NPObject* npobj);
typedef bool (*NPHasMethodFunctionPtr)(struct NPObject* npobj, NPIdentifier name);
// The arguments belong to the caller and last for the call alone, so the callee copies or retains
// what it keeps. On true the result passes to the caller, which releases it.
typedef bool (*NPInvokeFunctionPtr)(struct NPObject* npobj, NPIdentifier name,
                                    const NPVariant* args, uint32_t argCount, NPVariant* result);
typedef bool (*NPInvokeDefaultFunctionPtr)(struct NPObject* npobj, const NPVariant* args,
                                           uint32_t argCount, NPVariant* result);
typedef bool (*NPHasPropertyFunctionPtr)(struct NPObject* npobj, NPIdentifier name);
typedef bool (*NPGetPropertyFunctionPtr)(struct NPObject* npobj, NPIdentifier name,
                                         NPVariant* result);
typedef bool (*NPSetPropertyFunctionPtr)(struct NPObject* npobj, NPIdentifier name,
                                         const NPVariant* value);
typedef bool (*NPRemovePropertyFunctionPtr)(struct NPObject* npobj, NPIdentifier name);
typedef bool (*NPEnumerationFunctionPtr)(struct NPObject* npobj, NPIdentifier** value,
                                         uint32_t* count);
typedef bool (*NPConstructFunctionPtr)(struct NPObject* npobj, const NPVariant* args,
                                       uint32_t argCount, NPVariant* result);

#define NP_CLASS_STRUCT_VERSION 3

// A hand-made virtual table shared by the objects of one kind, so it must outlive them. A null
// slot means the operation is not offered, and callers test for that before calling.
typedef struct NPClass {
  uint32_t structVersion;
  NPAllocateFunctionPtr allocate;
  NPDeallocateFunctionPtr deallocate;
  NPInvalidateFunctionPtr invalidate;
  NPHasMethodFunctionPtr hasMethod;
  NPInvokeFunctionPtr invoke;
  NPInvokeDefaultFunctionPtr invokeDefault;
  NPHasPropertyFunctionPtr hasProperty;
  NPGetPropertyFunctionPtr getProperty;
  NPSetPropertyFunctionPtr setProperty;
  NPRemovePropertyFunctionPtr removeProperty;
  NPEnumerationFunctionPtr enumerate;
  NPConstructFunctionPtr construct;
} NPClass;

// The common header of script objects. A larger object puts it first, so one pointer serves as
// both types. createobject starts the count at 1, and the release that brings it to 0 frees the
// object.
typedef struct NPObject {
  NPClass* _class;
  uint32_t referenceCount;
} NPObject;

// The plug-in's table.
typedef NPError (*NPP_NewProcPtr)(const char* pluginType, NPP instance, uint16_t mode, int16_t argc,
                                  char* argn[], char* argv[], void* saved);
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, void** save);
// A null window tells the plug-in that its window has been taken away.
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow* window);
// In the Cocoa event model the pointer leads to an NPCocoaEvent. A non-zero result means the
// plug-in handled it.
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void* event);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void* ret_value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, NPNVariable variable, void* value);

typedef struct _NPPluginFuncs {
  // Set by the browser before NP_GetEntryPoints, so the plug-in can tell how much of the table
  // there is to fill.
  uint16_t size;
  uint16_t version;
  NPP_NewProcPtr newp;
  NPP_DestroyProcPtr destroy;
  NPP_SetWindowProcPtr setwindow;
  // The untyped slots hold places: dropping one would shift event, getvalue and setvalue to wrong
  // offsets.
  void* newstream;
  void* destroystream;
  void* asfile;
  void* writeready;
  void* write;
  void* print;
  NPP_HandleEventProcPtr event;
  void* urlnotify;
  void* javaClass;
  NPP_GetValueProcPtr getvalue;
  NPP_SetValueProcPtr setvalue;
} NPPluginFuncs;

// The browser's table.
typedef NPError (*NPN_GetValueProcPtr)(NPP instance, NPNVariable variable, void* ret_value);
typedef NPError (*NPN_SetValueProcPtr)(NPP instance, NPPVariable variable, void* value);
// Strings handed across in a result must come from here, since the receiver releases them with the
// matching memfree and not with its own allocator.
typedef void* (*NPN_MemAllocProcPtr)(uint32_t size);
typedef void (*NPN_MemFreeProcPtr)(void* ptr);
typedef NPIdentifier (*NPN_GetStringIdentifierProcPtr)(const NPUTF8* name);
typedef NPIdentifier (*NPN_GetIntIdentifierProcPtr)(int32_t intid);
typedef bool (*NPN_IdentifierIsStringProcPtr)(NPIdentifier identifier);
// Returns a fresh copy that the caller gives back through memfree, or null when the identifier is
// a number.
typedef NPUTF8* (*NPN_UTF8FromIdentifierProcPtr)(NPIdentifier identifier);
typedef int32_t (*NPN_IntFromIdentifierProcPtr)(NPIdentifier identifier);
typedef NPObject* (*NPN_CreateObjectProcPtr)(NPP npp, NPClass* aClass);
typedef NPObject* (*NPN_RetainObjectProcPtr)(NPObject* obj);
typedef void (*NPN_ReleaseObjectProcPtr)(NPObject* obj);
typedef bool (*NPN_InvokeProcPtr)(NPP npp, NPObject* obj, NPIdentifier methodName,
                                  const NPVariant* args, uint32_t argCount, NPVariant* result);
typedef bool (*NPN_InvokeDefaultProcPtr)(NPP npp, NPObject* obj, const NPVariant* args,
                                         uint32_t argCount, NPVariant* result);
typedef void (*NPN_ReleaseVariantValueProcPtr)(NPVariant* variant);
typedef void (*NPN_SetExceptionProcPtr)(NPObject* obj, const NPUTF8* message);
typedef void (*NPN_PluginThreadAsyncCallProcPtr)(NPP instance, void (*func)(void*), void* userData);
typedef uint32_t (*NPN_ScheduleTimerProcPtr)(NPP instance, uint32_t interval, NPBool repeat,
                                             void (*timerFunc)(NPP npp, uint32_t timerID));
typedef void (*NPN_UnscheduleTimerProcPtr)(NPP instance, uint32_t timerID);

typedef struct _NPNetscapeFuncs {
  // The number of bytes the browser provides. A slot beyond it does not exist, and one inside it
  // may still be null.
  uint16_t size;
  uint16_t version;
  void* geturl;
  void* posturl;
  void* requestread;
  void* newstream;
  void* write;
  void* destroystream;
  void* status;
  void* uagent;
  NPN_MemAllocProcPtr memalloc;
  NPN_MemFreeProcPtr memfree;
  void* memflush;
  void* reloadplugins;
  void* getJavaEnv;
  void* getJavaPeer;
  void* geturlnotify;
  void* posturlnotify;
  NPN_GetValueProcPtr getvalue;
  NPN_SetValueProcPtr setvalue;
  void* invalidaterect;
  void* invalidateregion;
  void* forceredraw;
  NPN_GetStringIdentifierProcPtr getstringidentifier;
  void* getstringidentifiers;
  NPN_GetIntIdentifierProcPtr getintidentifier;
  NPN_IdentifierIsStringProcPtr identifierisstring;
  NPN_UTF8FromIdentifierProcPtr utf8fromidentifier;
  NPN_IntFromIdentifierProcPtr intfromidentifier;
  NPN_CreateObjectProcPtr createobject;
  NPN_RetainObjectProcPtr retainobject;
  NPN_ReleaseObjectProcPtr releaseobject;
  NPN_InvokeProcPtr invoke;
  NPN_InvokeDefaultProcPtr invokeDefault;
  void* evaluate;
  void* getproperty;
  void* setproperty;
  void* removeproperty;
  void* hasproperty;
  void* hasmethod;
  NPN_ReleaseVariantValueProcPtr releasevariantvalue;
  NPN_SetExceptionProcPtr setexception;
  void* pushpopupsenabledstate;
  void* poppopupsenabledstate;
  void* enumerate;
  NPN_PluginThreadAsyncCallProcPtr pluginthreadasynccall;
  void* construct;
  void* getvalueforurl;
  void* setvalueforurl;
  void* getauthenticationinfo;
  NPN_ScheduleTimerProcPtr scheduletimer;
  NPN_UnscheduleTimerProcPtr unscheduletimer;
} NPNetscapeFuncs;

// The bundle's exports (the Mac form: the browser's table first).
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs* browserFuncs);
typedef NPError (*NP_GetEntryPointsFunc)(NPPluginFuncs* pluginFuncs);
// Called after the instances are destroyed; the browser's table is not to be used afterwards.
typedef NPError (*NP_ShutdownFunc)(void);

#ifdef __cplusplus
}
#endif

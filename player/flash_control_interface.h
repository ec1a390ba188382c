// One small wrapper per method of the Flash control's dual interface. Every
// wrapper takes the interface first (callers hold a valid one; it is not
// checked) and answers 1 when the call succeeded, 0 otherwise.
//
// Conventions:
// - text in: UTF-16, passed as a BSTR made for the call (FlashSetMovieA takes
//   ANSI text instead); text out: a heap copy the caller frees with free();
//   a null BSTR from the control leaves the caller's pointer untouched.
// - boolean in: non-zero is VARIANT_TRUE; boolean out: -1 true, 0 false, and
//   0 when the call failed.
// - numbers pass straight through.
// - FlashCallFunction and FlashSetReturnValue take BSTRs the caller owns; the
//   reply of FlashCallFunction is a BSTR the caller frees.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "shockwave_flash.h"

int FlashGetTotalFrames(IShockwaveFlash* flash, long* frames);
int FlashGetPlaying(IShockwaveFlash* flash, int* playing);
int FlashSetPlaying(IShockwaveFlash* flash, int playing);
int FlashGetQuality(IShockwaveFlash* flash, int* quality);
int FlashSetQuality(IShockwaveFlash* flash, int quality);
// 0 show all, 1 no border, 2 exact fit, 3 no scale.
int FlashGetScaleMode(IShockwaveFlash* flash, int* mode);
int FlashSetScaleMode(IShockwaveFlash* flash, int mode);
int FlashGetAlignMode(IShockwaveFlash* flash, int* mode);
int FlashSetAlignMode(IShockwaveFlash* flash, int mode);
// 0xRRGGBB.
int FlashGetBackgroundColor(IShockwaveFlash* flash, long* color);
int FlashSetBackgroundColor(IShockwaveFlash* flash, long color);
int FlashGetLoop(IShockwaveFlash* flash, int* loop);
int FlashSetLoop(IShockwaveFlash* flash, int loop);
int FlashGetMovie(IShockwaveFlash* flash, wchar_t** path);
int FlashSetMovie(IShockwaveFlash* flash, const wchar_t* path);
int FlashSetMovieA(IShockwaveFlash* flash, const char* path);
int FlashGetFrameNum(IShockwaveFlash* flash, long* frame);
int FlashSetFrameNum(IShockwaveFlash* flash, long frame);
int FlashSetZoomRect(IShockwaveFlash* flash, long left, long top, long right, long bottom);
int FlashZoom(IShockwaveFlash* flash, int factor);
int FlashPan(IShockwaveFlash* flash, long x, long y, int mode);
int FlashPlay(IShockwaveFlash* flash);
int FlashStop(IShockwaveFlash* flash);
int FlashBack(IShockwaveFlash* flash);
int FlashForward(IShockwaveFlash* flash);
int FlashRewind(IShockwaveFlash* flash);
int FlashStopPlay(IShockwaveFlash* flash);
int FlashGotoFrame(IShockwaveFlash* flash, long frame);
int FlashCurrentFrame(IShockwaveFlash* flash, long* frame);
int FlashIsPlaying(IShockwaveFlash* flash, int* playing);
int FlashPercentLoaded(IShockwaveFlash* flash, long* percent);
int FlashFrameLoaded(IShockwaveFlash* flash, long frame, int* loaded);
// The major version is in the high 16 bits.
int FlashFlashVersion(IShockwaveFlash* flash, long* version);
int FlashGetWMode(IShockwaveFlash* flash, wchar_t** mode);
int FlashSetWMode(IShockwaveFlash* flash, const wchar_t* mode);
int FlashGetSAlign(IShockwaveFlash* flash, wchar_t** align);
int FlashSetSAlign(IShockwaveFlash* flash, const wchar_t* align);
int FlashGetMenu(IShockwaveFlash* flash, int* menu);
int FlashSetMenu(IShockwaveFlash* flash, int menu);
int FlashGetBase(IShockwaveFlash* flash, wchar_t** base);
int FlashSetBase(IShockwaveFlash* flash, const wchar_t* base);
int FlashGetScale(IShockwaveFlash* flash, wchar_t** scale);
int FlashSetScale(IShockwaveFlash* flash, const wchar_t* scale);
int FlashGetDeviceFont(IShockwaveFlash* flash, int* device_font);
int FlashSetDeviceFont(IShockwaveFlash* flash, int device_font);
int FlashGetEmbedMovie(IShockwaveFlash* flash, int* embed);
int FlashSetEmbedMovie(IShockwaveFlash* flash, int embed);
int FlashGetBGColor(IShockwaveFlash* flash, wchar_t** color);
int FlashSetBGColor(IShockwaveFlash* flash, const wchar_t* color);
// "Low", "Medium", "High" ...
int FlashGetQuality2(IShockwaveFlash* flash, wchar_t** quality);
int FlashSetQuality2(IShockwaveFlash* flash, const wchar_t* quality);
int FlashLoadMovie(IShockwaveFlash* flash, int layer, const wchar_t* url);
int FlashTGotoFrame(IShockwaveFlash* flash, const wchar_t* target, long frame);
int FlashTGotoLabel(IShockwaveFlash* flash, const wchar_t* target, const wchar_t* label);
int FlashTCurrentFrame(IShockwaveFlash* flash, const wchar_t* target, long* frame);
int FlashTCurrentLabel(IShockwaveFlash* flash, const wchar_t* target, wchar_t** label);
int FlashTPlay(IShockwaveFlash* flash, const wchar_t* target);
int FlashTStopPlay(IShockwaveFlash* flash, const wchar_t* target);
int FlashSetVariable(IShockwaveFlash* flash, const wchar_t* name, const wchar_t* value);
int FlashGetVariable(IShockwaveFlash* flash, const wchar_t* name, wchar_t** value);
int FlashTSetProperty(IShockwaveFlash* flash, const wchar_t* target, int property, const wchar_t* value);
int FlashTGetProperty(IShockwaveFlash* flash, const wchar_t* target, int property, wchar_t** value);
int FlashTCallFrame(IShockwaveFlash* flash, const wchar_t* target, int frame);
int FlashTCallLabel(IShockwaveFlash* flash, const wchar_t* target, const wchar_t* label);
int FlashTSetPropertyNum(IShockwaveFlash* flash, const wchar_t* target, int property, double value);
int FlashTGetPropertyNum(IShockwaveFlash* flash, const wchar_t* target, int property, double* value);
int FlashGetSWRemote(IShockwaveFlash* flash, wchar_t** remote);
int FlashSetSWRemote(IShockwaveFlash* flash, const wchar_t* remote);
int FlashGetFlashVars(IShockwaveFlash* flash, wchar_t** vars);
int FlashSetFlashVars(IShockwaveFlash* flash, const wchar_t* vars);
int FlashCallFunction(IShockwaveFlash* flash, BSTR request, BSTR* reply);
int FlashSetReturnValue(IShockwaveFlash* flash, BSTR reply);

// ANSI text (the system code page) -> a new BSTR of every converted
// character; null for a null text or when memory runs out. SysFreeString it.
BSTR AnsiToBstr(const char* text);

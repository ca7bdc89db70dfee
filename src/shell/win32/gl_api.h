// The GL functions the renderer calls, as pointers that gl_loader.cpp fills once a
// context is current: opengl32 exports only GL 1.1, the rest comes from the driver.
// The Khronos GLES 3 header gives the types and constants without its prototypes.
#pragma once

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <string>

// Every function the shell calls, with the type of its pointer.
#define QLM_GL_FUNCTIONS(X)                                                  \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                 \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                           \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                         \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                           \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                       \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                           \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)             \
    X(PFNGLCLEARPROC, glClear)                                               \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                     \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                               \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                 \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                               \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                               \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                   \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                     \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                       \
    X(PFNGLDISABLEPROC, glDisable)                                           \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)         \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                     \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                 \
    X(PFNGLENABLEPROC, glEnable)                                             \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)           \
    X(PFNGLFINISHPROC, glFinish)                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                           \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                         \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                   \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                           \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                         \
    X(PFNGLGETERRORPROC, glGetError)                                         \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv) \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                       \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                   \
    X(PFNGLGETSTRINGPROC, glGetString)                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                     \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                   \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                   \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                     \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                   \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                 \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                     \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                               \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                               \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                     \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                       \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                     \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                         \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                     \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                   \
    X(PFNGLVIEWPORTPROC, glViewport)

// The pointers have names of their own, so that they never meet opengl32's exports; the
// renderer's calls reach them through these macros.
#define QLM_GL_DECLARE(type, name) extern type qlm_##name;
QLM_GL_FUNCTIONS(QLM_GL_DECLARE)
#undef QLM_GL_DECLARE

#define glActiveTexture qlm_glActiveTexture
#define glAttachShader qlm_glAttachShader
#define glBindAttribLocation qlm_glBindAttribLocation
#define glBindBuffer qlm_glBindBuffer
#define glBindFramebuffer qlm_glBindFramebuffer
#define glBindRenderbuffer qlm_glBindRenderbuffer
#define glBindTexture qlm_glBindTexture
#define glBindVertexArray qlm_glBindVertexArray
#define glBlendFuncSeparate qlm_glBlendFuncSeparate
#define glBlitFramebuffer qlm_glBlitFramebuffer
#define glBufferData qlm_glBufferData
#define glCheckFramebufferStatus qlm_glCheckFramebufferStatus
#define glClear qlm_glClear
#define glClearColor qlm_glClearColor
#define glCompileShader qlm_glCompileShader
#define glCreateProgram qlm_glCreateProgram
#define glCreateShader qlm_glCreateShader
#define glDeleteBuffers qlm_glDeleteBuffers
#define glDeleteFramebuffers qlm_glDeleteFramebuffers
#define glDeleteProgram qlm_glDeleteProgram
#define glDeleteRenderbuffers qlm_glDeleteRenderbuffers
#define glDeleteShader qlm_glDeleteShader
#define glDeleteTextures qlm_glDeleteTextures
#define glDeleteVertexArrays qlm_glDeleteVertexArrays
#define glDepthFunc qlm_glDepthFunc
#define glDepthMask qlm_glDepthMask
#define glDisable qlm_glDisable
#define glDisableVertexAttribArray qlm_glDisableVertexAttribArray
#define glDrawArrays qlm_glDrawArrays
#define glDrawElements qlm_glDrawElements
#define glEnable qlm_glEnable
#define glEnableVertexAttribArray qlm_glEnableVertexAttribArray
#define glFinish qlm_glFinish
#define glFramebufferRenderbuffer qlm_glFramebufferRenderbuffer
#define glFramebufferTexture2D qlm_glFramebufferTexture2D
#define glGenBuffers qlm_glGenBuffers
#define glGenFramebuffers qlm_glGenFramebuffers
#define glGenRenderbuffers qlm_glGenRenderbuffers
#define glGenTextures qlm_glGenTextures
#define glGenVertexArrays qlm_glGenVertexArrays
#define glGetActiveUniform qlm_glGetActiveUniform
#define glGetError qlm_glGetError
#define glGetFramebufferAttachmentParameteriv qlm_glGetFramebufferAttachmentParameteriv
#define glGetIntegerv qlm_glGetIntegerv
#define glGetProgramInfoLog qlm_glGetProgramInfoLog
#define glGetProgramiv qlm_glGetProgramiv
#define glGetShaderInfoLog qlm_glGetShaderInfoLog
#define glGetShaderiv qlm_glGetShaderiv
#define glGetString qlm_glGetString
#define glGetUniformLocation qlm_glGetUniformLocation
#define glLinkProgram qlm_glLinkProgram
#define glPixelStorei qlm_glPixelStorei
#define glReadPixels qlm_glReadPixels
#define glRenderbufferStorage qlm_glRenderbufferStorage
#define glRenderbufferStorageMultisample qlm_glRenderbufferStorageMultisample
#define glShaderSource qlm_glShaderSource
#define glTexImage2D qlm_glTexImage2D
#define glTexParameteri qlm_glTexParameteri
#define glTexSubImage2D qlm_glTexSubImage2D
#define glUniform1fv qlm_glUniform1fv
#define glUniform1i qlm_glUniform1i
#define glUniform4fv qlm_glUniform4fv
#define glUniformMatrix4fv qlm_glUniformMatrix4fv
#define glUseProgram qlm_glUseProgram
#define glVertexAttrib4f qlm_glVertexAttrib4f
#define glVertexAttribPointer qlm_glVertexAttribPointer
#define glViewport qlm_glViewport

namespace qlm::shell {

// Fills every pointer from the current context; false with the first missing function's
// name in `missing`.
bool load_gl_functions(std::string& missing);

}  // namespace qlm::shell

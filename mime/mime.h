// The MIME library: entities, their serialisation, the content coders and
// the header-field coders.
#pragma once

#include "mime/field_code.h"
#include "mime/mime_body.h"
#include "mime/mime_code.h"
#include "mime/mime_code_base64.h"
#include "mime/mime_code_qp.h"
#include "mime/mime_encoded_word.h"
#include "mime/mime_environment.h"
#include "mime/mime_field.h"
#include "mime/mime_header.h"
#include "mime/mime_message.h"

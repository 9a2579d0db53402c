# Framing codecs, CRCs and endpoints.
list(APPEND QYSW_PROTOCOL_TRANSPORT_SOURCES)

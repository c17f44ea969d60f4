// replaced by the plug-in object
int QuenvarelPlaceholder = 0;
